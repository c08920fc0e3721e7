import { useState } from "react";
import { T } from "../../dictionary";
import { Loaded } from "../../frame/Loaded";
import { groupFindings, type FindingGroup } from "../../stores/findingGroups";
import { shiftTableStore, useConcernsLoad } from "../../stores/shiftTableStore";
import { staffStore } from "../../stores/staffStore";
import css from "./ConcernsPanel.module.css";
import { findingText, orderFindings } from "./findings";
import { useFindingLookups } from "./MakeDialog";
import { Button, Modal, ModalBody, ModalFoot, ModalHead } from "./Modal";

const SEV_CLASS: Record<string, string> = { over: css.over, check: css.check, watch: css.watch };

export function ConcernsPanel({ onClose }: { onClose: () => void }) {
  const concerns = shiftTableStore((s) => s.concerns);
  const legal = shiftTableStore((s) => s.legal);
  const staff = staffStore((s) => s.staff);
  const lookups = useFindingLookups();
  const [avgOpen, setAvgOpen] = useState(false);
  // The lines are drawn only from concerns that were read: ones that failed are told with a retry,
  // never as a month without concerns.
  const load = useConcernsLoad();
  const read = load.load.kind === "loaded";

  const lines = orderFindings(groupFindings(concerns));
  const legalLines = groupFindings(legal?.findings ?? []);
  const total = lines.length + legalLines.length;
  const avg = legal?.avgDetail ?? [];

  const goThere = (g: FindingGroup) => {
    const staffId = g.finding.staffId ?? staff.find((s) => s.status === "active")?.id;
    if (staffId == null || g.finding.day == null) return;
    shiftTableStore.getState().setHighlight({ staffId, dayIndex: g.finding.day });
    onClose();
  };

  const nameOf = (id: number) => staff.find((s) => s.id === id)?.name ?? "";

  return (
    <Modal onClose={onClose} width={620} maxHeight="80vh" screen="concerns">
      <ModalHead title={read ? T.concerns.title(total) : T.toolbar.concerns} onClose={onClose} />
      <ModalBody>
        <Loaded loads={[load]} compact>
          {() => total === 0 ? (
            <div className={css.none}>{T.concerns.none}</div>
          ) : (
            <>
              {lines.length > 0 && (
                <ol className={css.list}>
                  {lines.map((g, i) => (
                    <li key={i} className={`${css.line} ${g.finding.severity === "blocking" ? css.blocking : ""}`}>
                      <span className={css.number}>{i + 1 + "."}</span>
                      <span className={css.text}>{findingText(g.finding, lookups, g.n)}</span>
                      {g.finding.day != null && (
                        <button type="button" className={css.go} onClick={() => goThere(g)}>
                          {T.concerns.goThere}
                        </button>
                      )}
                    </li>
                  ))}
                </ol>
              )}
              {(legalLines.length > 0 || legal?.flexSkipped || legal?.no36) && (
                <section className={css.legal}>
                  <div className={css.legalHead}>{T.legal.heading}</div>
                  <div className={css.note}>{T.legal.disclaimerShort}</div>
                  {legal?.flexSkipped && <div className={css.note}>{T.legal.flexSkipped}</div>}
                  {legalLines.length === 0 ? (
                    <div className={css.none}>{T.legal.none}</div>
                  ) : (
                    <ol className={css.list}>
                      {legalLines.map((g, i) => (
                        <li key={i} className={css.line}>
                          <span className={css.number}>{i + 1 + "."}</span>
                          <span className={css.text}>
                            <span className={`${css.tag} ${SEV_CLASS[g.finding.severity] ?? ""}`}>
                              {T.legal.sev[g.finding.severity] ?? ""}
                            </span>
                            {findingText(g.finding, lookups, g.n)}
                            {g.finding.kind.startsWith("legal_avg") && avg.length > 0 && (
                              <>
                                <button type="button" className={css.toggle} onClick={() => setAvgOpen(!avgOpen)}>
                                  {avgOpen ? T.legal.avgDetailClose : T.legal.avgDetailOpen}
                                </button>
                                {avgOpen && (
                                  <ul className={css.avg}>
                                    {avg.map((a, j) => (
                                      <li key={j}>
                                        {T.format.person(nameOf(a.staffId)) +
                                          "：" +
                                          T.legal.avgDetailRow(a.months, T.format.hours(a.avgMin), a.span.join("、"))}
                                      </li>
                                    ))}
                                  </ul>
                                )}
                              </>
                            )}
                          </span>
                        </li>
                      ))}
                    </ol>
                  )}
                </section>
              )}
            </>
          )}
        </Loaded>
      </ModalBody>
      <ModalFoot>
        {read && total > 0 && (
          <Button
            onClick={() => {
              shiftTableStore.getState().dismissConcerns();
              onClose();
            }}
          >
            {T.concerns.dismissAll}
          </Button>
        )}
        <Button kind="primary" onClick={onClose}>
          {T.concerns.close}
        </Button>
      </ModalFoot>
    </Modal>
  );
}
