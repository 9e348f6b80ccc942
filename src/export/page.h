// The page of the HTML export, page.html, built into the program.
#pragma once

#include <string_view>

std::string_view PageTemplate();
