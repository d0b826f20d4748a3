/*
 * Cuts at the last dot, so earlier dots stay in the root.
 */
#include "split/RootName.h"

std::string RootNameOf(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return fileName;
    return fileName.substr(0, dot);
}
