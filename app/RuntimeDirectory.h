// A runtime directory for sessions that lack XDG_RUNTIME_DIR (su, sudo, containers, ssh).
#pragma once

namespace tovalix {

// When XDG_RUNTIME_DIR is not set, makes sure "runtime-<user>" in the temporary directory
// ($TMPDIR, else /tmp) is a directory of this user's with mode 0700 and sets the variable to it:
// the same place Qt would fall back to, without its warning on every start. Anything else at that
// path (another user's directory, a link, a file) is left alone and the variable stays unset, so
// Qt's own check reports it. Call before the application object is created.
void EnsureRuntimeDirectory();

}  // namespace tovalix
