/*
 * Reads the registration file under strict ownership checks and adds entries by rewriting it.
 * Reading opens the file, examines the open descriptor, collects the text up to a limit and hands
 * it to the parser; entries are filled only with status Ok. Adding goes through the same read
 * first, so a file that would be refused is reported and left as it is, and the new text reaches
 * the path by a rename.
 */
#include "MorvaneToolForWBF/pam/RegistrationFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vkey/protocol/UniqueFd.h"

namespace pam_morvane {
namespace {

using vkey::UniqueFd;

// "/etc/morvane/login-keys" gives "/etc/morvane", "/keys" gives "/", and a bare name gives ".".
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// write may take only part: if 60 of 100 bytes go out, the next round sends the other 40 from
// offset 60. A return of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

RegistrationFile ReadRegistrationFile(const std::string& path) {
  RegistrationFile out;
  // O_NOFOLLOW: a link at the last step fails (ELOOP) rather than leading elsewhere;
  // O_NONBLOCK: a FIFO put there cannot hold the login up.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    // Missing is kept apart because AddRegistration may start a new file then, but must stop on
    // any other failure.
    out.status = errno == ENOENT  ? ReadStatus::Missing
                 : errno == ELOOP ? ReadStatus::Unsafe
                                  : ReadStatus::Unreadable;
    out.error = errno == ELOOP ? path + " is a symbolic link; it is not followed"
                               : Errno("cannot open " + path);
    return out;
  }
  struct stat st {};
  // Examines the descriptor rather than the path, so the checks hold for the very file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) {
    out.error = Errno("cannot examine " + path);
    return out;
  }
  // Mode 0644 passes; 0664 fails on the group write bit.
  if (!S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    out.status = ReadStatus::Unsafe;
    out.error = path + " is not a regular file owned by root and writable by root alone";
    return out;
  }
  if (static_cast<size_t>(st.st_size) > kMaxRegistrationBytes) {
    out.status = ReadStatus::Malformed;
    out.error = path + " is larger than 1 MiB";
    return out;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.error = Errno("cannot read " + path);
      return out;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // Bounds memory to 1 MiB plus at most one 4096-byte buffer.
    if (text.size() > kMaxRegistrationBytes) break;  // grew while read: the parser refuses it
  }
  ParsedRegistrations parsed = ParseRegistrations(text);
  if (!parsed.error.empty()) {
    out.status = ReadStatus::Malformed;
    out.error = path + ", " + parsed.error;
    return out;
  }
  out.status = ReadStatus::Ok;
  out.entries = std::move(parsed.entries);
  return out;
}

std::string AddRegistration(const std::string& path, const Registration& entry) {
  if (::geteuid() != 0) return "only root may change " + path;
  const std::string line = FormatRegistration(entry.user, entry.serial, entry.key);
  if (line.empty()) return "the user name or serial cannot be written to " + path;
  const std::string folder = Folder(path);
  // Makes the last folder only; its parent must exist. An existing folder is fine.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    return Errno("cannot make the folder " + folder);
  }
  const RegistrationFile current = ReadRegistrationFile(path);
  if (current.status != ReadStatus::Ok && current.status != ReadStatus::Missing) {
    return current.error;
  }
  std::string text;
  for (const Registration& e : current.entries) {
    // A list of one reuses the lookup's rule, so an entry whose serial differs only in letter case
    // is replaced, not doubled.
    if (FindRegistration({e}, entry.user, entry.serial)) continue;  // replaced
    text += FormatRegistration(e.user, e.serial, e.key);
  }
  text += line;

  // The same folder means the same file system, which rename needs to replace the file in one
  // step. mkostemp writes the final name over the X's in temp.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return Errno("cannot write beside " + path);
  const auto fail = [&](const std::string& why) {
    ::unlink(temp.c_str());
    return Errno(why);
  };
  // mkostemp creates the file with mode 0600, so other users could not read it without the fchmod.
  // The fsync must come before the rename, or a crash could leave the new name on incomplete data.
  if (::fchmod(fd.get(), 0644) != 0 || !WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
    return fail("cannot write " + temp);
  }
  fd.reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Makes the rename itself durable. A failure here is not reported, since the new file is already
  // in place.
  if (dir) ::fsync(dir.get());
  return {};
}

}  // namespace pam_morvane
