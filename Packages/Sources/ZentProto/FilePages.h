#pragma once
// The pages of files this process maps read-only: program code, constant data, fonts, ICU's
// tables. Most are read once, while the process starts or a window is first drawn, and then stay
// counted as this process's memory although the file holds the same bytes. Giving them back
// costs nothing but a page fault (served from the page cache) when one is touched again.
#include <cstddef>

namespace zent {

// Unmaps this process's pages of every private read-only file mapping that holds no page of
// its own: a page written once (relocated data made read-only afterwards, a debugger's
// breakpoint) is never dropped, since its bytes are not the file's. The bytes unmapped.
std::size_t releaseReadOnlyFilePages();

// The bytes of such mappings this process has in memory now: what releaseReadOnlyFilePages()
// would give back.
std::size_t readOnlyFileBytes();

}  // namespace zent
