// Runs only where the test command hands over the Wine rig and the stand-in VM.
return rig != null && !rig.isEmpty() && standinJvm != null && !standinJvm.isEmpty()
