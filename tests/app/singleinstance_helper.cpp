// A second Corvane start as a separate process: hands its file arguments to the running
// instance and exits. Arguments: the instance key, then the files.
// Exit codes: 0 forwarded, 1 forwarding failed, 2 no instance was running, 3 usage.
#include "app/SingleInstance.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return 3;
    corvane::SingleInstance instance(arguments.at(1));
    if (instance.tryBecomePrimary())
        return 2;
    return instance.forward(corvane::SingleInstance::filesFromArguments(arguments.mid(2))) ? 0 : 1;
}
