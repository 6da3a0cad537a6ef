// Reading an input file whole, safely: only a regular file is read (a FIFO would block for ever, a
// folder reads as empty, /dev/zero never ends), and only up to a limit, checked before a byte is read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace bg {

/// The whole content of `path`, or nullopt with `why` set ("not a regular file", "larger than the
/// limit of 4194304 bytes", the system's reason it cannot be opened).
std::optional<std::string> readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& why);

/// Why `path` cannot take an output file written later (empty when it can): the folder must exist and
/// be writable, and the path must not name anything but a writable regular file. Nothing is created.
std::string outputPathProblem(const std::filesystem::path& path);

}  // namespace bg
