// What the executable carries, read back by kestrel-wrap, and the fixed
// fields of its version resource.
def target = new File(basedir, 'target')
def exe = new File(target, 'success-1.4.2-x86_64.exe')
assert exe.isFile()
assert new File(target, 'success-1.4.2-i686.exe').isFile()

def config = [kestrelWrap, '--print-config', exe.path].execute().text
assert config.contains('(x86_64)')
assert config.contains('main-class = org.example.App\n')
assert config.contains('priority = 2\n')
assert config.contains('jvm-options = -Xmx64m "-Dapp.mode=desktop"\n')
assert config.contains('product-version = 1.4.2\n')
assert config.contains('company = Example Company\n')
assert config.contains('# JAR files carried (2):')
assert config.contains('#   \\success-1.4.2.jar  ')
assert config.contains('#   \\commons-io-2.11.0.jar  ')
assert [kestrelWrap, '--print-config', new File(target, 'success-1.4.2-i686.exe').path].execute().text.contains('(i686)')

// VS_FIXEDFILEINFO: signature, structure version, file MS/LS, product MS/LS.
def bytes = java.nio.ByteBuffer.wrap(exe.bytes).order(java.nio.ByteOrder.LITTLE_ENDIAN)
int at = (0..<bytes.limit() - 24).find { bytes.getInt(it) == 0xFEEF04BD as int }
assert at != null
assert bytes.getInt(at + 8) == 0x00010004 && bytes.getInt(at + 12) == 0x00020000
assert bytes.getInt(at + 16) == 0x00010004 && bytes.getInt(at + 20) == 0x00020000

// Attached to the project: installed beside the JAR, one per architecture.
def installed = new File(localRepositoryPath, 'org/kestrel/it/success/1.4.2')
assert new File(installed, 'success-1.4.2-x86_64.exe').bytes == exe.bytes
assert new File(installed, 'success-1.4.2-i686.exe').isFile()
