#pragma once
// Receiver of the kit's notifications.

#include "uikit/TNotifyUI.h"

class INotifyUI {
 public:
  virtual void Notify(TNotifyUI& msg) = 0;

 protected:
  ~INotifyUI() = default;
};
