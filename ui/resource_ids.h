#pragma once

// Resource ids shared by the resource script and the code.
#define detailsDialogId 101
#define detailsIcon 1000
#define detailsMessageArea 1001
#define detailsEdit 1002
#define splashBitmapId 8000
#define applicationIconId 1
