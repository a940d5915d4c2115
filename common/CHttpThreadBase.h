#pragma once
// Base of a piece of work that runs once on a thread of its own and cleans up after
// itself. Create the derived object with new and call Start; from then on the object
// belongs to its threads: a supervisor starts a work thread that calls Run, waits for
// it (terminating it after m_dwTimeout), then deletes the object.

#include <windows.h>

#include "httpkit/CHttpClientT.h"
#include "httpkit/CHttpEncoderW.h"
#include "httpkit/CHttpToolW.h"

class CHttpThreadBase {
 public:
  // Anything the thread object owns and releases when its run is over.
  class COwnedObject {
   public:
    virtual ~COwnedObject() = default;
  };

  CHttpThreadBase();
  virtual ~CHttpThreadBase();

  CHttpThreadBase(const CHttpThreadBase&) = delete;
  CHttpThreadBase& operator=(const CHttpThreadBase&) = delete;

  // The work, on the work thread.
  virtual void Run() = 0;

  // true: the supervisor runs on a thread of its own and Start returns at once.
  // false: the calling thread supervises and Start returns when the object is gone.
  void Start(bool ownSupervisorThread);

 protected:
  CHttpClientT<CHttpToolW, CHttpEncoderW> m_httpClient;
  COwnedObject* m_pOwnedObject;
  HANDLE m_hThread;
  DWORD m_dwTimeout;

 private:
  static unsigned long __stdcall StartThread(void* object);
  static unsigned long __stdcall HttpSendProc(void* object);
  void Close();
};
