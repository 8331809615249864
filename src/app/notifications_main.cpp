// zarn_notifications: what the local-notifications stand-in holds in a data folder.
//   zarn_notifications list [--data-dir DIR]
#include <iostream>

#include "sdk/notifications/notifications_cli.h"

int main(int argc, char** argv) {
  return zarn::sdk::NotificationsCommand(argc - 1, argv + 1, std::cout, std::cerr);
}
