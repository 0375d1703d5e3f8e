// "Video": plays a clip in the current display window through the media device "AVIFile".
#pragma once

namespace velmo {

class Interpreter;
struct Exec;

void ExecVideo(Interpreter &ip, Exec &exec);

} // namespace velmo
