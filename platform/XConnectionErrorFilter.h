#pragma once

// Keeps the X errors of one connection away from the process's error handler.
//
// The X error handler is one for the whole process, and in a plug-in it is the host's:
// a GTK 2 host ends the process on any error, and other threads of the host swap it
// whenever they like (error traps around GL and toolkit calls save, set and put back
// theirs), so no code of ours can set it, or even read it, without losing or doubling
// an error of someone else's. Xlib also has a hook per connection and error code, which
// sees each error on its connection before any handler of the process and can drop it;
// that one is ours alone.

struct _XDisplay;

namespace vesperon::platform
{

// From now until the connection closes, every X error that arrives on it, whatever its
// code and whether it answers a query (which then returns failure) or comes later, is
// dropped before any error handler of the process sees it; errors on other connections
// still reach the process's handler. A hook the connection already had for a code is
// kept and called first. Calling it again for the same connection does nothing; a
// connection opened later is another one, wherever it lies. If this code is unloaded
// while the connection is still open, the hooks it replaced are put back first.
//
// An error of a request made before the call is dropped only if it has not arrived yet,
// so a caller that traps errors of its own with the process's handler (the framework's
// display set-up) calls this after. Any thread; the connection's own lock is taken.
// False when Xlib cannot be reached, for no connection, and when too many connections
// are filtered at once.
bool dropXErrorsOn (_XDisplay* connection);

} // namespace vesperon::platform
