// Line editor and message line.
#pragma once
#include <string>

namespace tvx {

void editField(std::string& text, int column, int row, int& cursor, int width, bool highlighted,
               int key);
void showMessage(const std::string& text);

}  // namespace tvx
