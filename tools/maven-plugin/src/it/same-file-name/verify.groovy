// Both util-1.0.jar carried, each under its group's name.
def exe = new File(basedir, 'target/same-file-name-1.0-x86_64.exe')
def config = [kestrelWrap, '--print-config', exe.path].execute().text
assert config.contains('# JAR files carried (3):')
assert config.contains('#   \\same-file-name-1.0.jar  ')
assert config.contains('#   \\org.example.one-util-1.0.jar  ')
assert config.contains('#   \\org.example.two-util-1.0.jar  ')
