// A zip with a file past 4 GiB: the sizes and offsets outgrow the classic fields and must go
// into zip64 records. The big file is sparse, and so is the archive written here, so neither
// fills the disk; reading them back still moves 4 GiB.
#include "lanshare/Core/ZipStream.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace lanshare {
namespace {

TEST(ZipStreamSlow, AFilePastFourGiBIsStoredWithZip64Records) {
    if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is needed to read the archive back";
    testing::TempFolder tree;
    tree.put("share/small.txt", "small");
    constexpr std::uintmax_t huge = (4ull << 30) + 4097;
    std::filesystem::resize_file(tree.put("share/huge.bin", ""), huge);
    tree.put("share/z-after.txt", "after the big one");

    ZipStream zip(SharedFolder(tree / "share"), "");
    FileHandle out(::open((tree / "out.zip").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(out);
    off_t at = 0;
    while (true) {
        std::optional<std::string> piece = zip.next(1 << 20);
        ASSERT_TRUE(piece);
        if (piece->empty()) break;
        // Runs of zeros are left as holes.
        if (std::any_of(piece->begin(), piece->end(), [](char c) { return c != 0; })) {
            ASSERT_EQ(::pwrite(out.get(), piece->data(), piece->size(), at), static_cast<ssize_t>(piece->size()));
        }
        at += static_cast<off_t>(piece->size());
    }
    ASSERT_EQ(::ftruncate(out.get(), at), 0);

    const std::string command = "python3 -c \"import sys,zipfile\n"
                                "z=zipfile.ZipFile(sys.argv[1])\n"
                                "print(z.testzip())\n"
                                "print(z.start_dir > 0xFFFFFFFF)\n"
                                // The big entry's own header and data descriptor carry 64-bit sizes.
                                "import struct\n"
                                "i=z.getinfo('huge.bin');f=open(sys.argv[1],'rb');f.seek(i.header_offset)\n"
                                "s,v,g,m,t,d,c,cs,us,nl,el=struct.unpack('<IHHHHHIIIHH',f.read(30));f.read(nl);x=f.read(el)\n"
                                "print(v,cs==us==0xFFFFFFFF,x[:4]==b'\\x01\\x00\\x10\\x00')\n"
                                "f.seek(i.header_offset+30+nl+el+i.file_size)\n"
                                "s,c,c64,u64=struct.unpack('<IIQQ',f.read(24));print(s==0x08074b50,c==i.CRC,c64==u64==i.file_size)\n"
                                "[print(i.filename, i.file_size) for i in sorted(z.infolist(), key=lambda i:i.filename)]\" '" +
                                (tree / "out.zip").string() + "' 2>&1";
    std::string report;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
        ::pclose(pipe);
    }
    // The central directory starts past 4 GiB: its place is found through the zip64 end record.
    EXPECT_EQ(report, "None\nTrue\n45 True True\nTrue True True\nhuge.bin " + std::to_string(huge) + "\nsmall.txt 5\nz-after.txt 17\n");
}

}  // namespace
}  // namespace lanshare
