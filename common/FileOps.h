#pragma once
// Free functions for files, folders and the running program's location.

#include <windows.h>

namespace FileOps {

// ---- Program location ---------------------------------------------------------------
// The buffers must hold at least 1025 characters.

// Full path of the running executable; the empty text when it cannot be read in full
// (a path cut at the limit could name another file).
void GetMainProgramPath(wchar_t* path);
// The executable's file name, for example clear.exe; empty when the path is unknown.
void GetMainProgramName(wchar_t* name);
// The executable's folder with its trailing backslash (not the working directory);
// empty when the path is unknown.
void GetCurrentDir(wchar_t* dir);

// ---- Files and folders --------------------------------------------------------------
// A folder argument carries no trailing backslash. The folder walks never descend into,
// follow or empty a reparse point (junction or symbolic link) and reach every entry in
// the long-path form, by the name it was listed with and without a length limit. A
// folder named like a device ("con", "nul.txt", "COM1") is the folder of that name, as
// "<folder>\*.*" lists it. The deleting walks and a move's source leave alone an empty
// text, every spelling of a drive's or a share's root, and a folder that is itself a link
// (DeleteDirectory removes the link).
// Sizes and times come from the file's status, which counts as unreadable for a path
// that does not exist and for a file of 2 GiB or more.

// 1 when the path exists and is not a folder, else 0.
int FileExist(const wchar_t* path);
// 1 when the path exists and is a folder, else 0.
int DirExist(const wchar_t* path);
// 0 when unreadable, and for a folder.
unsigned int GetFileSize(const wchar_t* path);
// Seconds since 1970-01-01 00:00:00 UTC; 0 when unreadable.
long long GetFileCreationTime(const wchar_t* path);
long long GetFileLastWriteTime(const wchar_t* path);
long long GetFileLastAccessTime(const wchar_t* path);
// Sum of the sizes of all files below the folder, wrapping modulo 2^32; a folder that
// cannot be listed counts 1.
unsigned int GetDirectorySize(const wchar_t* folder);
// The shell's type name of the file, copied as wcsncpy does with count; 1 on success.
int GetFileTypeName(const wchar_t* path, wchar_t* typeName, int count);

bool MakeDir(const wchar_t* path);
// Creates every missing folder of the path ('/' or '\'); the text after the last
// separator is a file name and is not created. 0 at the first folder that cannot be
// created, else 1.
int MakeSureDirExist(const wchar_t* path);
int RemoveFile(const wchar_t* path);
// Deletes the files directly inside the folder; sub-folders stay.
void DeleteFiles(const wchar_t* folder);
// recursive: deletes the whole tree and returns 1; otherwise removes an empty folder
// and returns RemoveDirectoryW's result.
int DeleteDirectory(const wchar_t* folder, bool recursive);
// Removes every folder of the tree that is or becomes empty; always true.
bool DeleteDirectoryIfEmpty(const wchar_t* folder);
int DeleteFileAfterReboot(const wchar_t* path);
// overwrite 0: fails (0) when the destination is an existing file.
int MvFile(const wchar_t* source, const wchar_t* destination, int overwrite);
// failIfExists as CopyFileW takes it.
int CpFile(const wchar_t* source, const wchar_t* destination, int failIfExists);
// Moves every file of the tree into the same places below destination (which must
// exist); the source folders stay.
void MoveDirectory(const wchar_t* source, const wchar_t* destination);
// Copies the tree below destination (which must exist); 0 only when source cannot be
// listed.
int CopyDirectory(const wchar_t* source, const wchar_t* destination, int overwrite);
// destination NULL: schedules the deletion of source.
int MoveFileAfterReboot(const wchar_t* source, const wchar_t* destination);

// The last '.' of the text (also inside a folder name), or NULL.
const wchar_t* GetFileExtName(const wchar_t* path);
// Just past the last backslash, or the text itself.
const wchar_t* GetFileBaseName(const wchar_t* path);
// The text before the last backslash into parentDir (which must hold the path); 0 and
// nothing written when there is no backslash.
int GetFileParentDir(const wchar_t* path, wchar_t* parentDir);
// Replaces \ / : * ? " < > | _ . with '-', in place.
void FilterIllegalChars(wchar_t* text);

// Second names. Inside this namespace they hide the Win32 functions of the same name:
// call those as ::CreateDirectoryW and so on.
bool CreateDirectoryW(const wchar_t* path);                                   // MakeDir
int DeleteFileW(const wchar_t* path);                                         // RemoveFile
int MoveFileW(const wchar_t* source, const wchar_t* destination, int overwrite);  // MvFile
int CopyFileW(const wchar_t* source, const wchar_t* destination, int failIfExists);  // CpFile

}  // namespace FileOps
