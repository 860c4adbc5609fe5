// The FTP layer's one error type, the socket layer's own: a fault of the
// network and a refusal by the server are one kind of failure. Its message is
// either the server's own reply line (a refused command) or a plain English
// statement of the fault naming the wait, command or file concerned; it never
// carries the password.
#pragma once

#include "platform/socket.h"

using FtpError = NetworkError;
