// kestrel-wrap's own line is the build's failure, and target/ holds no executable.
def log = new File(basedir, 'build.log').text
assert log.contains('kestrel-wrap: --priority: 9 is out of range (0 to 5)')
def left = new File(basedir, 'target').listFiles().findAll { it.name.endsWith('.exe') }
assert left.isEmpty() : "left behind: $left"
