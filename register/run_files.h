// The files of a processing run, all in the run's directory, named once:
// the combined table, the dump, the register and its control file. Each
// run replaces those of the run before it; the upload sends the last two.
#pragma once

inline constexpr char kCombinedTable[] = "mrg7493.dbf";
inline constexpr char kDumpFile[] = "7493.txt";
inline constexpr char kRegisterFile[] = "74931.txt";
inline constexpr char kControlFile[] = "74931.kkk";
