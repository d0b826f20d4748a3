// The root name of the files a split writes, made from the movie file's name.
#pragma once

#include <string>

// The name without its last dot and what follows it; a name without a dot
// is its own root name. "clip.mov" gives "clip", "my.clip.mov" "my.clip",
// "clip." "clip", ".mov" the empty text.
std::string RootNameOf(const std::string& fileName);
