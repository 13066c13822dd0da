// A small file system that fills up: a tmpfs mounted in a mount namespace of
// this test process alone, so that the servers it starts see it, nobody else
// does, and it goes away with the process however that ends.
#pragma once

#include <cstddef>
#include <string>

namespace zantir::testing {

class SmallFileSystem {
 public:
  // Mounts a tmpfs of bytes at folder (created when missing).
  SmallFileSystem(const std::string& folder, size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // Returns empty when mounted, else why it is not.
  const std::string& Error() const { return m_strError; }
  // Moves file onto the file system, holes kept, and leaves a symbolic link
  // to it in its place. Returns false on failure.
  bool MoveIn(const std::string& file);
  // Takes all space but freeBytes (rounded to pages) with a filler file.
  // Returns false on failure.
  bool Fill(size_t freeBytes);
  // Gives the filler's space back.
  void Unfill();

 private:
  std::string m_strFolder;
  std::string m_strError;
  bool m_bMounted = false;
};

// Returns empty when this process may mount a file system of its own (root,
// with a private mount namespace), else why not; a test that needs one is
// skipped then.
std::string WhyNoMount();

}  // namespace zantir::testing
