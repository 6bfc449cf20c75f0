# Reads the spooler side's pipe creation (tools/common/PipeServer.cpp),
# lmdrive's check of its client (tools/lmdrive/Main.cpp) and the link's
# connection (serverlink/Connection.cpp) and fails unless the pipe refuses
# remote clients and a second first instance, lmdrive takes only the monitor
# it started, and the link lets the server identify it but never act as it. Run with -DROOT=<source root>.
function(require file pattern why)
  file(READ "${ROOT}/${file}" text)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${file}: ${why}")
  endif()
endfunction()

require(tools/common/PipeServer.cpp
  "CreateNamedPipeW\\([^;]*PIPE_REJECT_REMOTE_CLIENTS[^;]*\\);"
  "the pipe is created without PIPE_REJECT_REMOTE_CLIENTS")
require(tools/common/PipeServer.cpp
  "CreateNamedPipeW\\([^;]*FILE_FLAG_FIRST_PIPE_INSTANCE[^;]*\\);"
  "the pipe is created without FILE_FLAG_FIRST_PIPE_INSTANCE")
require(tools/common/PipeServer.cpp
  "GetNamedPipeClientProcessId"
  "the client's process id is never read")
require(tools/lmdrive/Main.cpp
  "client = pipe.ClientProcessId\\(\\); if \\(client != monitor.id\\(\\)\\)"
  "lmdrive never checks that its client is the monitor it started")
require(serverlink/Connection.cpp
  "SECURITY_SQOS_PRESENT ?\\| ?SECURITY_IDENTIFICATION"
  "the link connects without limiting the server to identification")
message(STATUS "pipe flags as required")
