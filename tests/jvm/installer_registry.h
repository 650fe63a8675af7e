#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "jvm/pe_machine.h"
#include "tests/jvm/discovery_fixtures.h"
#include "tests/jvm/java_registry.h"

namespace fixtures {

// The keys that Java installers of today write, below HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER; cleared in both registry views at the start and the end.
constexpr const char* installerRootKeys[] = {
    "SOFTWARE\\JavaSoft\\JDK", "SOFTWARE\\JavaSoft\\JRE", "SOFTWARE\\Eclipse Adoptium", "SOFTWARE\\AdoptOpenJDK",
    "SOFTWARE\\Eclipse Foundation", "SOFTWARE\\Microsoft\\JDK", "SOFTWARE\\Semeru", "SOFTWARE\\Azul Systems",
    "SOFTWARE\\BellSoft", "SOFTWARE\\SapMachine",
};

class InstallerRegistry {
public:
    InstallerRegistry() { clear(); }
    ~InstallerRegistry() { clear(); }
    InstallerRegistry(const InstallerRegistry&) = delete;
    InstallerRegistry& operator=(const InstallerRegistry&) = delete;

    // view 0: the process's own; otherRegistryView() the other one.
    void setString(HKEY root, const std::string& path, const char* name, const std::string& value, REGSAM view = 0) {
        setValue(root, path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1), view);
    }
    void setDword(HKEY root, const std::string& path, const char* name, DWORD value, REGSAM view = 0) {
        setValue(root, path, name, REG_DWORD, &value, sizeof value, view);
    }

    void clear() {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            for (REGSAM view : {REGSAM(KEY_WOW64_64KEY), REGSAM(KEY_WOW64_32KEY)}) {
                for (const char* path : installerRootKeys) deleteTree(root, path, view);
            }
        }
    }

private:
    static void setValue(HKEY root, const std::string& path, const char* name, DWORD type, const void* data,
                         DWORD size, REGSAM view) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << path;
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static void deleteTree(HKEY root, const std::string& path, REGSAM view) {
        size_t slash = path.rfind('\\');
        HKEY parent = nullptr;
        if (RegOpenKeyExA(root, path.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS)
            return;
        RegDeleteTreeA(parent, path.substr(slash + 1).c_str());
        RegCloseKey(parent);
    }
};

// The machine of the other architecture than this process's.
inline unsigned otherMachine() { return sizeof(void*) == 8 ? peMachineI386 : peMachineAmd64; }
inline unsigned ownMachine() { return sizeof(void*) == 8 ? peMachineAmd64 : peMachineI386; }

// Writes a file that starts like a library built for machine.
inline std::string libraryFile(const TempTree& tree, const std::string& relative, unsigned machine) {
    std::string full = tree.file(relative);
    std::string bytes(0x80 + 24, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3c] = static_cast<char>(0x80);
    bytes[0x80] = 'P';
    bytes[0x81] = 'E';
    bytes[0x84] = static_cast<char>(machine & 0xff);
    bytes[0x85] = static_cast<char>(machine >> 8);
    HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return full;
}

// A runtime tree below home: its release file and a jvm.dll at subPath.
inline std::string runtimeTree(const TempTree& tree, const std::string& home, const std::string& version,
                               unsigned machine, const std::string& subPath = "bin\\server\\jvm.dll") {
    std::string release = tree.file(home + "\\release");
    std::string text = "IMPLEMENTOR=\"Kestrel test\"\nJAVA_VERSION=\"" + version + "\"\n";
    HANDLE file = CreateFileA(release.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return libraryFile(tree, home + "\\" + subPath, machine);
}

} // namespace fixtures
