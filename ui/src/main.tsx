import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./frame/AppRoot";
import { GoOnQuestion } from "./frame/GoOnQuestion";
import { offerLeavingToHost } from "./frame/windowClose";
import { ReplacingStatus } from "./frame/ReplacingStatus";
import { installFonts } from "./styles/fonts";
import "./styles/global.css";

installFonts();
offerLeavingToHost();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppRoot />
    <ReplacingStatus />
    <GoOnQuestion />
  </StrictMode>,
);
