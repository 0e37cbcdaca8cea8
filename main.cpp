/*
 * Passes the command line to EntryPoint::run and returns its result.
 */
#include "showClass/EntryPoint.h"

int main(int argc, char** argv)
{
    return EntryPoint::run(argc, argv);
}
