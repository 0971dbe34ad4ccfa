// Where the library's own text goes (summaries, the chooser's prompts, the live viewer's address):
// the descriptor that FRUI_OUTPUT_FD names, when it is open, else standard output. A host that
// sends the plug-in's standard output elsewhere keeps the library's text on its terminal so.
#pragma once
#include <cstdio>

std::FILE* UiOutput();
