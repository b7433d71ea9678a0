// Comma text: the list format of the font-name properties.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Items separated by commas; blanks and control characters around items are skipped
// and also end an unquoted item; a double-quoted item may hold commas and blanks
// (two double quotes inside stand for one); a comma at the very end adds an empty item.
std::vector<std::string> CommaTextToList(std::string_view text);
