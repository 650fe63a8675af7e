#pragma once

#include <string>
#include <vector>

// A .bmp file as the data of a BITMAP resource: the DIB header, its masks and
// colour table, then the pixels. A file may leave a gap before its pixels;
// the loader expects them right after the table, so the gap is dropped.
// Refuses, naming source, what the launcher's LoadBitmapA could not show.
bool bitmapResourceData(const std::vector<unsigned char>& bmp, const std::string& source,
                        std::vector<unsigned char>* data);
