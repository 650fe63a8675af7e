#pragma once

// The VM options of a modular application, as java -m gives them.

// "-Djdk.module.main=" with the module of mainModule ("app" of "app" or
// "app/org.example.Main"): the boot layer's root module. A heap text, or null
// when there is no memory.
char* mainModuleOption(const char* mainModule);

// Cuts the entries that modulePath names out of classPath (';'-separated, in
// place) and lists them, in their order, in a heap "--module-path=" option,
// relative ones joined to directory. modulePath holds file names separated by
// ';' (compared without case), or "*" for every entry that names a .jar file.
// Null when it names none of them, or there is no memory (classPath is then
// unchanged).
char* takeModulePath(char* classPath, const char* modulePath, const char* directory);
