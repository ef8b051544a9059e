/*
 * Puts the VBScript interpreter behind the engine interface that the script control drives. The
 * constructor gives the interpreter callbacks through which a script creates objects and reaches
 * the user by way of the control. Calls that execute code go through Guard, which turns the
 * interpreter's exceptions into TEngineFailure, the one type that the control's Guarded catches.
 */
#include "platform/script/Engines.h"

#include "platform/script/vbscript/VbInterpreter.h"

namespace script {

namespace {

class TVbScriptEngine : public IScriptEngine {
public:
    explicit TVbScriptEngine(TScriptControl& Control) : FControl(Control)
    {
        vbscript::TInterpreter::THost host;
        // The callbacks hold this, so the engine must stay at its address while the interpreter,
        // its own member, can call them.
        host.CreateObject = [this](const QString& ProgId) { return FControl.CreateObject(ProgId); };
        host.MsgBox = [this](const QString& Prompt, int Buttons, const QString& Title) {
            // Looked up at every call, so a change through SetAllowUI or SetUi counts from the
            // next box on without a new engine.
            IScriptUi* ui = FControl.Ui();
            if (!ui)
                vbscript::Raise(70, QStringLiteral("MsgBox"));
            return FControl.WhileUserAnswers([&] { return ui->MsgBox(Prompt, Buttons, Title); });
        };
        host.InputBox = [this](const QString& Prompt, const QString& Title, const QString& Default) {
            IScriptUi* ui = FControl.Ui();
            if (!ui)
                vbscript::Raise(70, QStringLiteral("InputBox"));
            const std::optional<QString> answer =
                FControl.WhileUserAnswers([&] { return ui->InputBox(Prompt, Title, Default); });
            // A cancelled box and an empty entry both reach the script as an empty string.
            return vbscript::TVariant::Str(answer.value_or(QString()));
        };
        FInterpreter.SetHost(std::move(host));
    }

    void AddObject(const QString& Name, QObject* Object, bool AddMembers) override
    {
        FInterpreter.AddObject(Name, Object, AddMembers);
    }
    void AddCode(const QString& Code) override
    {
        Guard([&] {
            FInterpreter.AddCode(Code);
            return QVariant();
        });
    }
    QVariant Run(const QString& Name, const QVariantList& Args) override
    {
        // The arguments and the result are converted inside Guard, so an EVbError raised by a
        // conversion is reported like one from the procedure itself.
        return Guard([&] {
            std::vector<vbscript::TVariant> args;
            for (const QVariant& a : Args)
                args.push_back(vbscript::FromQVariant(a));
            return vbscript::ToQVariant(FInterpreter.Run(Name, args));
        });
    }
    QVariant Eval(const QString& Expression) override
    {
        return Guard([&] { return vbscript::ToQVariant(FInterpreter.Eval(Expression)); });
    }
    void Interrupt() override { FInterpreter.Interrupt(); }
    void ClearInterrupt() override { FInterpreter.ClearInterrupt(); }
    // Values go as soon as nothing holds them: a stopped run's went as it unwound.
    void CollectGarbage() override {}
    void SetYield(std::function<void()> Yield, int IntervalMs) override
    {
        FInterpreter.SetYield(std::move(Yield), IntervalMs);
    }

    vbscript::TInterpreter& Interpreter() { return FInterpreter; }

private:
    template <class F>
    QVariant Guard(F&& Body)
    {
        try {
            return Body();
        } catch (const vbscript::EVbError& e) {
            TEngineFailure f;
            // A source named by the interpreter is kept; only an empty one is replaced.
            f.Error.Source = e.Source.isEmpty() ? QStringLiteral("VBScript runtime error") : e.Source;
            f.Error.Number = e.Number;
            f.Error.Line = e.Line;
            f.Error.Column = e.Column;
            f.Error.Description = e.Description;
            f.Error.Text = FInterpreter.LineText(e.Line);
            throw f;
        } catch (const vbscript::ETimeOut& t) {
            TEngineFailure f;
            // Source and Description stay empty, because Guarded writes its own for a stopped run
            // and takes only the line and its text from here.
            f.TimedOut = true;
            f.Error.Line = t.Line;
            f.Error.Text = FInterpreter.LineText(t.Line);
            throw f;
        }
    }

    TScriptControl& FControl;
    vbscript::TInterpreter FInterpreter;
};

} // namespace

std::unique_ptr<IScriptEngine> NewVbScriptEngine(TScriptControl& Control)
{
    return std::make_unique<TVbScriptEngine>(Control);
}

} // namespace script
