/*
 * Binds two menu commands to the recorder, each with a handler that acts and a predicate that
 * tells whether it can.
 */
#include "recorder/recordercommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "recorder/screenrecorder.h"

#include <QPointer>

namespace RecorderCommands {

void install(CommandRegistry &registry, CScreenRecorder &recorder)
{
  // The lambdas copy this guarded pointer, which turns null when the recorder is destroyed.
  // Handlers and predicates test it on each call, so the registry may outlive the recorder.
  QPointer<CScreenRecorder> guard(&recorder);
  registry.add(CommandId::StartRecording, {[guard](int) {
                                             if (guard)
                                               guard->Start();
                                           },
                                           [guard](int) { return guard && guard->canStart(); }, {}});
  registry.add(CommandId::SendStopMessage, {[guard](int) {
                                              if (guard)
                                                guard->Stop();
                                            },
                                            [guard](int) { return guard && guard->isRecording(); }, {}});
}

} // namespace RecorderCommands
