// Two builds into target/ and target2/, seconds apart: the same bytes, and
// every JAR stored at the output timestamp.
def first = new File(basedir, 'target/reproducible-1.0-x86_64.exe')
def second = new File(basedir, 'target2/reproducible-1.0-x86_64.exe')
assert first.bytes == second.bytes
assert new File(basedir, 'target/reproducible-1.0.jar').lastModified() !=
        new File(basedir, 'target2/reproducible-1.0.jar').lastModified()
def config = [kestrelWrap, '--print-config', first.path].execute().text
assert config =~ /#   \\reproducible-1\.0\.jar  \d+ bytes  2024-01-01 00:00:00\.\d{7} UTC/
