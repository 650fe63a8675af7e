// Exits 1 when this process is a privileged start, 0 when it is an ordinary one.
#include "trust/start_kind_win.h"

int main() { return privilegedStart() ? 1 : 0; }
