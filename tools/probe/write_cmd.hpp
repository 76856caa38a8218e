#pragma once
// qm-probe write <Type>: reads one request record from standard input as the interface sends
// it and prints the body (or, for a query, the query string) exactly as it goes to the server.

#include <span>

int write_command(std::span<char*> args);
