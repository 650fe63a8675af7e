#include "ui/console_text.h"

int consoleRowsPerRead(int width) {
    if (width <= 0) return 1;
    int rows = (32767 / width) / 4;
    return rows > 0 ? rows : 1;
}

void appendConsoleRow(GrowableString* text, const char* row, int width) {
    int end = width;
    while (end > 0 && row[end - 1] == ' ') --end;
    if (end == 0) return;
    if (text->length > 0 && !appendString(text, "\r\n")) return;
    appendCharacters(text, row, end);
}
