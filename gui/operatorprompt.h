#pragma once
// Every message box the program shows goes through here, so that tests can
// answer them without a person.

#include <functional>
#include <string>

enum class PromptIcon { Information, Warning, Error, Question };
enum class PromptButtons { Ok, YesNo };
enum class PromptAnswer { Ok, Yes, No };

struct PromptRequest {
    PromptIcon icon = PromptIcon::Information;
    PromptButtons buttons = PromptButtons::Ok;
    std::string title;
    std::string text;  // shown as plain text
};

using PromptHandler = std::function<PromptAnswer(const PromptRequest&)>;

// Shows a modal box on the GUI thread (must be called there).
PromptAnswer AskOperator(const PromptRequest& request);

// Answers every open box that has only an OK button as OK; each returns
// once the event loop is back in it. GUI thread.
void AnswerOpenOkBoxes();

// Replaces the real boxes (tests); an empty handler restores them.
void SetPromptHandler(PromptHandler handler);
