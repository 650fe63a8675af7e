// The wrapped sample started under Wine on the stand-in VM, as a user starts it.
def target = new File(basedir, 'target')
def environment = [rigScript, 'env', rig].execute().text.readLines().findAll { it.contains('=') }
def inherited = System.getenv().collect { k, v -> "$k=$v" }
def process = ['/usr/lib/wine/wine64', 'wine-1.0-x86_64.exe', 'first', 'second']
        .execute(inherited + environment, target)
process.consumeProcessOutput(System.out, System.err)
assert process.waitFor(60, java.util.concurrent.TimeUnit.SECONDS) : 'the executable did not end within 60 s'
assert process.exitValue() == 0
def out = new File(target, 'hello-out.log').text.replace('\r', '')
assert out.contains('Hello from a wrapped application, run by the test stand-in VM')
assert out.readLines().contains('arg[1]=first') && out.readLines().contains('arg[2]=second')
