#pragma once

// A later start's side of the hand-over.

// Keeps the current directory as this start's working directory; called
// before start-up makes the executable's folder current.
void rememberHandOverDirectory();

// Hands this start's working directory and arguments (exactly as the wide
// command line holds them) to the running instance of this application,
// and lets it take the foreground. True once the instance has answered that
// its method ran. False, with nothing shown, when no instance answers
// within a few seconds (still starting, hung, the method missing or
// throwing), when the instance refuses it (a privileged instance and a start
// that is not), or when the pipe's server is not a process of this user
// running this executable: the message then goes nowhere.
bool handOverToRunningInstance(const char* instanceName);
