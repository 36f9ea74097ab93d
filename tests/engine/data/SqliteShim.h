#pragma once
// A stand-in for the operating system under every SQLite connection of a test process.
// While a Scope is alive:
// - waiting for another connection's lock takes no time: each wait is added up (and
//   may run an action first, such as releasing the lock being waited for), so the
//   store's busy timeout is seen whole, at once, in every run;
// - the failures a phone meets can be asked for (no permission, a read-only file, an
//   I/O error, a full disk) without needing them for real: tests run as root, where
//   file permissions stop nothing.
// Outside a Scope everything passes straight through. The shim becomes the default VFS
// the first time a Scope is made, and stays for the process (connections keep a
// pointer to it).
#include <sqlite3.h>

#include <functional>
#include <string>

namespace sqlite_shim {

struct Faults {
  // The files hit by the failures below: those whose path contains this text (the
  // database and its journal); empty: every file.
  std::string pathContains;
  // Opening the database file fails with this code (SQLITE_CANTOPEN: no permission).
  int openError = SQLITE_OK;
  // The database file opens read-only, as one without write permission does.
  bool readOnly = false;
  // Every read fails with this code (SQLITE_IOERR_READ).
  int readError = SQLITE_OK;
  // Every write fails with this code (SQLITE_FULL: the disk is full).
  int writeError = SQLITE_OK;

  // Runs at each wait, before it (instantly) passes. A copy runs, so it may clear itself.
  std::function<void()> onSleep;
  long long sleptMicros = 0;
  int sleeps = 0;
};

namespace detail {

inline Faults*& Active() {
  static Faults* active = nullptr;
  return active;
}

inline sqlite3_vfs*& Real() {
  static sqlite3_vfs* real = nullptr;
  return real;
}

struct File {
  sqlite3_file base;
  const char* name;  // SQLite keeps it valid until xClose
  // The real file lives right behind this struct.
  sqlite3_file* Inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

inline Faults* Hits(const char* name) {
  Faults* f = Active();
  if (f == nullptr) return nullptr;
  if (!f->pathContains.empty() && (name == nullptr || std::string(name).find(f->pathContains) == std::string::npos))
    return nullptr;
  return f;
}

inline int Close(sqlite3_file* f) { return Of(f)->Inner()->pMethods->xClose(Of(f)->Inner()); }
inline int Read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
  if (Faults* faults = Hits(Of(f)->name); faults != nullptr && faults->readError != SQLITE_OK)
    return faults->readError;
  return Of(f)->Inner()->pMethods->xRead(Of(f)->Inner(), buf, amount, offset);
}
inline int Write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
  if (Faults* faults = Hits(Of(f)->name); faults != nullptr && faults->writeError != SQLITE_OK)
    return faults->writeError;
  return Of(f)->Inner()->pMethods->xWrite(Of(f)->Inner(), buf, amount, offset);
}
inline int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  return Of(f)->Inner()->pMethods->xTruncate(Of(f)->Inner(), size);
}
inline int Sync(sqlite3_file* f, int flags) { return Of(f)->Inner()->pMethods->xSync(Of(f)->Inner(), flags); }
inline int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return Of(f)->Inner()->pMethods->xFileSize(Of(f)->Inner(), size);
}
inline int Lock(sqlite3_file* f, int level) { return Of(f)->Inner()->pMethods->xLock(Of(f)->Inner(), level); }
inline int Unlock(sqlite3_file* f, int level) { return Of(f)->Inner()->pMethods->xUnlock(Of(f)->Inner(), level); }
inline int CheckReservedLock(sqlite3_file* f, int* out) {
  return Of(f)->Inner()->pMethods->xCheckReservedLock(Of(f)->Inner(), out);
}
inline int FileControl(sqlite3_file* f, int op, void* arg) {
  return Of(f)->Inner()->pMethods->xFileControl(Of(f)->Inner(), op, arg);
}
inline int SectorSize(sqlite3_file* f) { return Of(f)->Inner()->pMethods->xSectorSize(Of(f)->Inner()); }
inline int DeviceCharacteristics(sqlite3_file* f) {
  return Of(f)->Inner()->pMethods->xDeviceCharacteristics(Of(f)->Inner());
}
inline int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  const sqlite3_io_methods* m = Of(f)->Inner()->pMethods;
  return m->iVersion >= 2 ? m->xShmMap(Of(f)->Inner(), region, size, extend, out) : SQLITE_IOERR;
}
inline int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  const sqlite3_io_methods* m = Of(f)->Inner()->pMethods;
  return m->iVersion >= 2 ? m->xShmLock(Of(f)->Inner(), offset, n, flags) : SQLITE_IOERR;
}
inline void ShmBarrier(sqlite3_file* f) {
  const sqlite3_io_methods* m = Of(f)->Inner()->pMethods;
  if (m->iVersion >= 2) m->xShmBarrier(Of(f)->Inner());
}
inline int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  const sqlite3_io_methods* m = Of(f)->Inner()->pMethods;
  return m->iVersion >= 2 ? m->xShmUnmap(Of(f)->Inner(), deleteFlag) : SQLITE_OK;
}
inline int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  const sqlite3_io_methods* m = Of(f)->Inner()->pMethods;
  if (m->iVersion >= 3) return m->xFetch(Of(f)->Inner(), offset, amount, out);
  *out = nullptr;
  return SQLITE_OK;
}
inline int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  const sqlite3_io_methods* m = Of(f)->Inner()->pMethods;
  return m->iVersion >= 3 ? m->xUnfetch(Of(f)->Inner(), offset, p) : SQLITE_OK;
}

inline const sqlite3_io_methods* Methods() {
  static const sqlite3_io_methods methods = {
      3,  // iVersion: every method below is there
      Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
      DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};
  return &methods;
}

inline int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  File* f = Of(file);
  f->base.pMethods = nullptr;
  f->name = name;
  f->Inner()->pMethods = nullptr;
  if (Faults* faults = Hits(name); faults != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
    if (faults->openError != SQLITE_OK) return faults->openError;
    if (faults->readOnly) flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  int rc = Real()->xOpen(Real(), name, f->Inner(), flags, outFlags);
  // SQLite closes a file whose methods are set, even after a failed open.
  if (f->Inner()->pMethods != nullptr) f->base.pMethods = Methods();
  return rc;
}

inline int Sleep(sqlite3_vfs*, int micros) {
  Faults* f = Active();
  if (f == nullptr) return Real()->xSleep(Real(), micros);
  ++f->sleeps;
  f->sleptMicros += micros;
  if (auto action = f->onSleep) action();
  return micros;
}

inline void Install() {
  static const bool installed = [] {
    sqlite3_initialize();
    Real() = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs shim = *Real();
    shim.zName = "ka-test-shim";
    shim.szOsFile = static_cast<int>(sizeof(File)) + Real()->szOsFile;
    shim.xOpen = Open;
    shim.xSleep = Sleep;
    shim.pNext = nullptr;
    return sqlite3_vfs_register(&shim, 1) == SQLITE_OK;
  }();
  (void)installed;
}

}  // namespace detail

// The faults and waits of one test (or part of one); scopes do not nest.
class Scope {
 public:
  Scope() {
    detail::Install();
    detail::Active() = &faults_;
  }
  ~Scope() { detail::Active() = nullptr; }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  Faults& operator*() { return faults_; }
  Faults* operator->() { return &faults_; }

 private:
  Faults faults_;
};

}  // namespace sqlite_shim
