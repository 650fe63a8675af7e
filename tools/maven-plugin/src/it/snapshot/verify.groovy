// The whole version in the strings, its numbers (1.2.0.0) in the fixed fields.
def exe = new File(basedir, 'target/snapshot-1.2.0-SNAPSHOT-x86_64.exe')
def config = [kestrelWrap, '--print-config', exe.path].execute().text
assert config.contains('product-version = 1.2.0-SNAPSHOT\n')
assert config.contains('file-version = 1.2.0-SNAPSHOT\n')
def bytes = java.nio.ByteBuffer.wrap(exe.bytes).order(java.nio.ByteOrder.LITTLE_ENDIAN)
int at = (0..<bytes.limit() - 24).find { bytes.getInt(it) == 0xFEEF04BD as int }
assert at != null
assert bytes.getInt(at + 8) == 0x00010002 && bytes.getInt(at + 12) == 0
assert bytes.getInt(at + 16) == 0x00010002 && bytes.getInt(at + 20) == 0
