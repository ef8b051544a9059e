#pragma once
// A box that answers by itself after some seconds (WScript.Shell's Popup).

#include <functional>

// Runs Box (which shows a modal box and answers the button chosen). When Seconds (> 0) pass
// first, the modal box is closed and -1 answered; 0 or less waits for the user.
int AnswerWithin(int Seconds, const std::function<int()>& Box);
