#pragma once
// A script answer split the way the program's request path writes it when it holds the
// model to the batch shape: the frame pieces it forces (evaluated from their own
// tokenisation, in one batch) and the parts the model writes (each block's translation up to
// its closing quote). A script model must follow both that path and a plain completion, so
// its token sequence takes the forced pieces as the program tokenises them.

#include <string>
#include <vector>

namespace qvo::tools {

struct ScriptPart {
    std::string text;
    bool forced = false;
};

// One part the model writes in full when `script` is not a batch answer in the exact shape
// the program asks for (compact JSON, "block_id" and "translated" only).
std::vector<ScriptPart> script_parts(const std::string& script);

}  // namespace qvo::tools
