/* The MPI-2 part of the debugger host that the plug-ins use: the host's
 * communicator types and MPI_Comm_accept. These are the host's own types,
 * not those of an MPI implementation's header. Plain C. */
#ifndef VARDO_MPI_H
#define VARDO_MPI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int MPI_Comm;
typedef int MPI_Info;

#define MPI_SUCCESS 0
#define MPI_ERR_PORT 27
#define MPI_INFO_NULL 0
#define MPI_MAX_PORT_NAME 256

/* Accepts the connection of the node debuggers on port; newcomm receives
 * the communicator that joins them. An MPI return code. */
int MPI_Comm_accept(const char *port, MPI_Info info, int root, MPI_Comm comm,
                    MPI_Comm *newcomm);

#ifdef __cplusplus
}
#endif

#endif
