// The program's own English resources, compiled in (generated from resources/1033).
#pragma once

// The data of one resource, or nullptr (size 0) when the built-in copy has none. The data lives
// for the whole process.
const unsigned char* TandrelBuiltinFindResource(int type, int id, unsigned int* size);
