#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace fixtures {

// The registry keys that runtime discovery reads, in its table order.
constexpr const char* javaRuntimeKeys[] = {
    "Software\\JavaSoft\\Java Runtime Environment", "Software\\IBM\\Java2 Runtime Environment",
    "Software\\JRockit\\Java Runtime Environment",  "Software\\JavaSoft\\Java Development Kit",
    "Software\\IBM\\Java Development Kit",          "Software\\JRockit\\Java Development Kit",
};
constexpr const char* javaVendorKeys[] = {"Software\\JavaSoft", "Software\\IBM", "Software\\JRockit"};

// The registry view of the other bitness: a 32-bit process writes the 64-bit
// view with it, a 64-bit process the 32-bit one.
inline REGSAM otherRegistryView() {
    return sizeof(void*) == 4 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// True when the machine has two registry views (a 64-bit Windows).
inline bool hasTwoRegistryViews() {
    if (sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Java runtime registrations below HKEY_LOCAL_MACHINE in one registry view
// (0: the process's own). The runtime keys start out empty and are removed
// again at the end, with the vendor keys that were not there before.
class JavaRegistry {
public:
    explicit JavaRegistry(REGSAM view = 0) : view_(view) {
        for (int vendor = 0; vendor < 3; ++vendor) vendorExisted_[vendor] = keyExists(javaVendorKeys[vendor]);
        removeRuntimeKeys();
    }
    ~JavaRegistry() {
        removeRuntimeKeys();
        for (int vendor = 0; vendor < 3; ++vendor) {
            if (!vendorExisted_[vendor]) deleteTree(javaVendorKeys[vendor]);
        }
    }
    JavaRegistry(const JavaRegistry&) = delete;
    JavaRegistry& operator=(const JavaRegistry&) = delete;

    // Writes a string value (REG_SZ unless told) of keyIndex's key, or of its
    // version sub-key when version is not empty.
    void setString(int keyIndex, const std::string& version, const char* name, const std::string& value,
                   DWORD type = REG_SZ) {
        setValue(keyIndex, version, name, type, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }

    void setValue(int keyIndex, const std::string& version, const char* name, DWORD type, const void* data,
                  DWORD size) {
        HKEY key = createKey(keyIndex, version);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // A version sub-key with its two values; a null value is left out.
    void addVersion(int keyIndex, const std::string& version, const char* javaHome, const char* runtimeLib) {
        HKEY key = createKey(keyIndex, version);
        ASSERT_NE(key, nullptr);
        RegCloseKey(key);
        if (javaHome != nullptr) setString(keyIndex, version, "JavaHome", javaHome);
        if (runtimeLib != nullptr) setString(keyIndex, version, "RuntimeLib", runtimeLib);
    }

    void setCurrentVersion(int keyIndex, const std::string& version) {
        setString(keyIndex, "", "CurrentVersion", version);
    }

private:
    HKEY createKey(int keyIndex, const std::string& version) {
        std::string path = javaRuntimeKeys[keyIndex];
        if (!version.empty()) path += "\\" + version;
        HKEY key = nullptr;
        LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_,
                                      nullptr, &key, nullptr);
        EXPECT_EQ(status, ERROR_SUCCESS) << path;
        return status == ERROR_SUCCESS ? key : nullptr;
    }

    bool keyExists(const char* path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | view_, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }

    void deleteTree(const std::string& path) {
        size_t slash = path.rfind('\\');
        HKEY parent = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | view_, &parent) !=
            ERROR_SUCCESS)
            return;
        RegDeleteTreeA(parent, path.substr(slash + 1).c_str());
        RegCloseKey(parent);
    }

    void removeRuntimeKeys() {
        for (const char* path : javaRuntimeKeys) deleteTree(path);
    }

    REGSAM view_;
    bool vendorExisted_[3] = {};
};

} // namespace fixtures
