#pragma once

// The unit's compiled-in resources; the tables are generated at build time from resources/.
namespace OmbrixData
{
extern const char* namedResourceList[];
extern const char* originalFilenames[];
extern const int namedResourceListSize;

// The bytes of a resource name ("art_bg_png"), with their count; null and 0 for any other name.
const char* getNamedResource(const char* resourceName, int& dataSizeInBytes);
const char* getNamedResourceOriginalFilename(const char* resourceName);
} // namespace OmbrixData
