// A file's access control list beyond its permission bits, as the kernel
// keeps it (the extended attribute system.posix_acl_access), so that a
// converted file gives nobody access its source does not: named users
// and groups included. Read and written on open descriptors; no library
// is needed for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace domavex {

// The file's access list, as the kernel stores it; nothing when it has
// none beyond its permission bits, or its file system keeps none.
std::optional<std::string> AccessListOf(int fd);

// The list with every entry narrowed to the class of mode it falls in: the
// owner's entry to the owner bits, the others' to the other bits, and the
// owning group's, each named user's and group's and the mask to the group
// bits. So the list gives no more than mode allows, and setting it leaves
// mode as it is. A list the kernel would not have made comes back empty.
std::string NarrowedAccessList(std::string_view list, uint32_t mode);

// The group bits that the list gives the owning group in effect (its
// entry under the mask), for a file system that keeps no lists.
uint32_t OwningGroupBits(std::string_view list);

// Gives the file source's access list, narrowed to the file's own mode, or
// takes away whatever list the file has (one its folder's default list
// gave it) when source is nothing. On a file system without lists, the
// group bits are narrowed to what the list gives the owning group. 0, or
// the system's error number.
int LimitAccessList(int fd, const std::optional<std::string>& source);
// The same where the file is known to have been made without a list: with
// no source list there is nothing to look at.
int LimitAccessListOfNew(int fd, const std::optional<std::string>& source, bool madeWithoutList);

// Whether the folder fd gives the files made in it a list (a default
// list); true also where that cannot be told.
bool HasDefaultAccessList(int fd);

}  // namespace domavex
