import { T } from "../dictionary";
import { goOnAsked } from "./goOnAsking";
import { ModalQuestion } from "./ModalQuestion";

// The one question asked before the page drops what it holds unsaved, above every screen and
// dialog: what stays unsaved, named, and where the reasons are; 戻る leaves all as it was, going on
// does what was asked and leaves those unsaved.
export function GoOnQuestion() {
  const asked = goOnAsked((s) => s.asked);
  if (asked === null) return null;
  return (
    <ModalQuestion
      key={asked.id}
      title={T.change.goOnTitle}
      body={T.change.goOnBody(asked.held, asked.go)}
      okLabel={T.change.goOn(asked.go)}
      cancelLabel={T.change.goBack}
      danger
      onOk={() => asked.answer(true)}
      onCancel={() => asked.answer(false)}
      mark={{ "data-go-on-question": "" }}
    />
  );
}
