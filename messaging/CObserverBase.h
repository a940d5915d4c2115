#pragma once
// What users of the messaging library implement to receive packets. The library only
// calls OnPacket (on a connection's receive thread) and never deletes an observer.

class CPacket;

class CObserverBase {
 public:
  virtual ~CObserverBase();
  // `packet` lives only for the call; the result is not used.
  virtual int OnPacket(CPacket* packet) = 0;
};
