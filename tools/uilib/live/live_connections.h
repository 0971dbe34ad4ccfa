// Ends the reading side of the connections that a server of this process accepted.
#pragma once

// Every connected socket of this process whose own address is 127.0.0.1:nPort is shut down for
// reading: its handler then reads the end of the stream instead of waiting for more bytes, while
// an answer still under way can be written.
void EndReadingOfConnections(int nPort);
